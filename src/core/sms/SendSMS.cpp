#include "sms/SendSMS.h"

#include "model/TaskManager.h"
#include "services/Diagnostics.h"
#include "services/HttpTransport.h"
#include "services/Services.h"
#include "sms/GatewayRequest.h"
#include "sms/SendPause.h"
#include "sms/SendState.h"

#include <QStringDecoder>

namespace quenzo::sms {

namespace {

// Keeps why a message did not go out, so the dialogs never show an older, unrelated reply.
bool refuse(const QString& why) {
    diag(QStringLiteral("SMS gateway: ") + why);
    sendState().setLastResponse(why);
    return false;
}

// Whether the gateway's reply means the message went out.
bool accepted(const HttpReply& reply) {
    if (!reply.received) {
        return refuse(reply.error.isEmpty() ? QStringLiteral("no reply from the gateway")
                                            : reply.error);
    }
    const QString status = QStringLiteral("HTTP ") + QString::number(reply.status);
    // Stateless: a sequence cut off at the end is an error, not kept for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(reply.body);
    if (decoder.hasError()) {
        return refuse(status + QStringLiteral(": reply is not UTF-8 text"));
    }
    if (reply.status < 200 || reply.status > 299) {
        diag(QStringLiteral("SMS gateway: ") + status);
        sendState().setLastResponse(text.isEmpty() ? status : text);
        return false;
    }
    if (text.contains(QLatin1String("Error")) || text.contains(QLatin1String("error"))) {
        diag(QStringLiteral("SMS gateway: ") + status +
             QStringLiteral(", the reply reports an error"));
        sendState().setLastResponse(text);
        return false;
    }
    return true;
}

} // namespace

bool sendSMS(const QString& message, const QString& toNumber) {
    const TaskManager& manager = tskMgr();
    const QString sid = manager.getTwilioSID();
    const QString secret = manager.getTwilioSecret();
    const QString from = manager.getTwilioSendingPhoneNo();
    const QString to = manager.getOverwrite() ? manager.getTestPhoneNo() : toNumber;
    const QString text = firstCharacters(message, messageLength);
    // Quitting mid-run: once the stop is asked for, no message starts, also one whose settings
    // were still being read.
    if (sendPause().stopRequested()) {
        return refuse(QStringLiteral("sending stopped"));
    }

    const HttpReply reply =
        Services::httpTransport().post(gatewayRequest(sid, secret, from, to, text));
    const bool sent = accepted(reply);

    // Read only now, so a delay changed during the exchange applies to this pause.
    sendPause().wait(manager.getDelay());
    return sent;
}

} // namespace quenzo::sms
