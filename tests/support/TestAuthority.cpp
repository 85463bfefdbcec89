/*
 * Makes certificates by running the openssl tool on files in dir_. The constructor creates the
 * self-signed authority; issue() then makes a key and a signing request and has the authority sign
 * it. The files vanish with dir_, so the paths in an Identity hold only while its TestAuthority
 * lives.
 */
#include "TestAuthority.h"

#include <QFile>
#include <QProcess>
#include <QUuid>
#include <stdexcept>

namespace quenzo::test {

namespace {

// A short write counts as a failure. The file is closed on return, so openssl reads it complete.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

// Waits up to 30 seconds; a tool that cannot start, crashes or exits with a code other than 0
// throws. The channels are merged so that the message includes what openssl wrote to stderr.
void openssl(const QStringList& arguments) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(QUENZO_OPENSSL_TOOL), arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        throw std::runtime_error("openssl " + arguments.join(' ').toStdString() +
                                 " failed: " + tool.readAll().toStdString());
    }
}

// A configuration of our own, so the machine's openssl.cnf plays no part.
QByteArray configuration(const QString& commonName, const QString& hostName) {
    // One text serves both kinds of certificate: the caller picks [authority] or [server] with
    // -extensions. "prompt = no" takes the name from [dn] instead of asking on stdin.
    return "[req]\n"
           "distinguished_name = dn\n"
           "prompt = no\n"
           "[dn]\n"
           "CN = " +
           commonName.toUtf8() +
           "\n"
           "[authority]\n"
           "basicConstraints = critical,CA:TRUE\n"
           "keyUsage = critical,keyCertSign,cRLSign\n"
           "subjectKeyIdentifier = hash\n"
           "[server]\n"
           "basicConstraints = critical,CA:FALSE\n"
           "keyUsage = critical,digitalSignature\n"
           "extendedKeyUsage = serverAuth\n"
           "subjectKeyIdentifier = hash\n"
           "authorityKeyIdentifier = keyid\n"
           "subjectAltName = DNS:" +
           hostName.toUtf8() + "\n";
}

// -nodes leaves the key unencrypted, so neither openssl nor the server needs a passphrase.
const QStringList newKey = {
    QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

} // namespace

TestAuthority::TestAuthority(const QString& name) {
    if (!dir_.isValid()) {
        throw std::runtime_error("cannot make a folder for the test authority");
    }
    const QString config = path(QStringLiteral("authority.cnf"));
    // Only [authority] is used here, so the host name in [server] is a filler.
    writeFile(config, configuration(name, QStringLiteral("unused.invalid")));
    openssl(QStringList{"req", "-x509", "-config", config, "-extensions", "authority"} + newKey +
            QStringList{"-keyout", path("authority.key"), "-out", certificateFile(), "-days", "2"});
}

QString TestAuthority::certificateFile() const {
    return path(QStringLiteral("authority.pem"));
}

TestAuthority::Identity TestAuthority::issue(const QString& hostName) const {
    // A fresh stem per call keeps certificates apart, even two for the same host.
    const QString stem = path(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString config = stem + ".cnf";
    writeFile(config, configuration(hostName, hostName));
    Identity identity{stem + ".pem", stem + ".key"};
    openssl(QStringList{"req", "-new", "-config", config} + newKey +
            QStringList{"-keyout", identity.keyFile, "-out", stem + ".csr"});
    // 16 hex digits make a 64-bit serial, and the prefix has openssl read them as hex. An
    // authority must not give two certificates the same serial.
    const QString serial =
        QStringLiteral("0x") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    // The request carries no extensions, so the host name and the server usage are added at
    // signing, from the same configuration.
    openssl({"x509", "-req", "-in", stem + ".csr", "-CA", certificateFile(), "-CAkey",
             path("authority.key"), "-set_serial", serial, "-days", "2", "-extfile", config,
             "-extensions", "server", "-out", identity.certificateFile});
    return identity;
}

QString TestAuthority::path(const QString& file) const {
    return dir_.filePath(file);
}

} // namespace quenzo::test
