// A stand-in desktop screen-saver service on the session bus: answers Inhibit
// with a new cookie and UnInhibit, writing each call as a line to the log file
// named by its argument ("ready" once the name is owned).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>

#include <cstdio>

namespace {

// A D-Bus object that hands out numbered cookies and records calls. main registers it at its path,
// claims the service name, logs one line and enters the event loop, from which QtDBus passes
// incoming calls to handleMessage. The last cookie and the log path are its only state.
class ScreenSaver : public QDBusVirtualObject {
public:
    explicit ScreenSaver(QString log) : m_log(std::move(log)) {}
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.ScreenSaver\">"
            "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QList<QVariant> args = message.arguments();
        if (message.member() == QLatin1String("Inhibit") && args.size() == 2) {
            // The increment comes first, so the first caller gets 1, and the reply carries the
            // number just logged.
            Log(QStringLiteral("Inhibit %1").arg(++m_cookie));
            return connection.send(message.createReply(QVariant::fromValue(m_cookie)));
        }
        if (message.member() == QLatin1String("UnInhibit") && args.size() == 1) {
            Log(QStringLiteral("UnInhibit %1").arg(args[0].toUInt()));
            return connection.send(message.createReply());
        }
        // False tells QtDBus the call was not handled; an Inhibit without exactly two arguments
        // ends here too.
        return false;
    }
    void Log(const QString& line) const {
        QFile f(m_log);
        if (f.open(QIODevice::Append)) f.write((line + QLatin1Char('\n')).toUtf8());
    }

private:
    QString m_log;
    uint m_cookie = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    QCoreApplication app(argc, argv);
    ScreenSaver service(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes up before the name, so a caller that sees the name finds something at the
    // path.
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &service) ||
        !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")))
        return 1;
    service.Log(QStringLiteral("ready"));
    return app.exec();
}
