#pragma once

#include <QString>
#include <QTemporaryDir>

namespace quenzo::test {

// A certificate authority made for one test by the openssl tool, in a temporary folder of its
// own. Throws std::runtime_error when openssl fails.
//
//   TestAuthority authority;
//   TestAuthority::Identity server = authority.issue("api.twilio.com");
//   ... serve with server.certificateFile and server.keyFile, trust authority.certificateFile()
class TestAuthority {
public:
    struct Identity {
        QString certificateFile;
        QString keyFile;
    };

    explicit TestAuthority(const QString& name = QStringLiteral("Quenzo Test CA"));

    // The authority's own certificate, the file a client trusts.
    QString certificateFile() const;
    // A new key and a server certificate for `hostName`, signed by this authority.
    Identity issue(const QString& hostName) const;

private:
    QString path(const QString& file) const;

    QTemporaryDir dir_;
};

} // namespace quenzo::test
