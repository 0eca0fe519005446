/*
 * Installs a Qt message handler that drops one platform notice by its prefix and passes every
 * other message on to the handler it replaced.
 */
#include "ui/qt_notices.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace {

QtMessageHandler previousHandler = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support propagateSizeHints()"))) {
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    } else {
        // With no earlier handler, the message is formatted as Qt would and written to standard
        // error.
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

}  // namespace

void filterPlatformNotices() {
    previousHandler = qInstallMessageHandler(handler);
}
