// The way past a socket thread for small frames, on a real loopback TCP
// connection: it writes only while open and nothing handed over is on its
// way, writes whole text frames or nothing, and stops short of a buffer that
// would take a frame only in part.

#include "net/direct_write_gate.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

#include <memory>

using namespace server;
using Outcome = DirectWriteGate::Outcome;

namespace {

// A connected pair: the server's end, whose descriptor the gate writes to, and the peer.
class Connection
{
public:
    bool open()
    {
        if (!m_listener.listen(QHostAddress::LocalHost))
            return false;
        peer.connectToHost(QHostAddress::LocalHost, m_listener.serverPort());
        if (!m_listener.waitForNewConnection(5000) || !peer.waitForConnected(5000))
            return false;
        server.reset(m_listener.nextPendingConnection());
        if (!server)
            return false;
        server->setParent(nullptr); // owned here, not by the listener
        return true;
    }

    // The text frames the peer has read so far; a frame cut short fails the parse.
    std::optional<QList<QByteArray>> framesRead()
    {
        m_received += peer.readAll();
        QList<QByteArray> frames;
        qsizetype at = 0;
        while (at < m_received.size()) {
            if (m_received.size() - at < 2 || quint8(m_received[at]) != 0x81)
                return std::nullopt;
            qint64 length = quint8(m_received[at + 1]);
            qsizetype headerSize = 2;
            if (length == 126) {
                length = qFromBigEndian<quint16>(m_received.constData() + at + 2);
                headerSize = 4;
            } else if (length == 127) {
                length = qint64(qFromBigEndian<quint64>(m_received.constData() + at + 2));
                headerSize = 10;
            }
            if (m_received.size() - at - headerSize < length)
                return std::nullopt;
            frames.append(m_received.mid(at + headerSize, length));
            at += headerSize + length;
        }
        return frames;
    }

    std::unique_ptr<QTcpSocket> server;
    QTcpSocket peer;

private:
    QTcpServer m_listener;
    QByteArray m_received;
};

} // namespace

class TestDirectWriteGate : public QObject
{
    Q_OBJECT

private slots:
    void writesOnlyWhileOpenAndNothingIsOnItsWay()
    {
#ifndef Q_OS_LINUX
        QSKIP("direct writes are made on Linux only");
#endif
        Connection connection;
        QVERIFY(connection.open());
        DirectWriteGate gate(connection.server->socketDescriptor());
        const QByteArray small(200, 'a');

        QCOMPARE(gate.writeOrHandOver(small), Outcome::handedOver); // shut until its thread opens it
        gate.takeHandedOver();
        gate.reopen(true);
        QCOMPARE(gate.writeOrHandOver(small), Outcome::written);
        QCOMPARE(gate.writeOrHandOver(QByteArray(70000, 'b')), Outcome::handedOver); // too large
        gate.reopen(true);
        QCOMPARE(gate.writeOrHandOver(small), Outcome::handedOver); // the large one is still on its way
        gate.takeHandedOver();
        gate.takeHandedOver();
        gate.reopen(false);
        QCOMPARE(gate.writeOrHandOver(small), Outcome::handedOver); // its thread is not idle
        gate.takeHandedOver();
        gate.handOver(); // a close or a long message on its way
        gate.reopen(true);
        QCOMPARE(gate.writeOrHandOver(small), Outcome::handedOver);
        gate.takeHandedOver();
        gate.takeHandedOver();
        gate.reopen(true);
        QCOMPARE(gate.writeOrHandOver(QByteArray(300, 'c')), Outcome::written);
        gate.shut();
        gate.reopen(true);
        QCOMPARE(gate.writeOrHandOver(small), Outcome::handedOver);

        QTRY_COMPARE(connection.framesRead(), (QList<QByteArray>{small, QByteArray(300, 'c')}));
    }

    // A peer that stops reading: the gate hands frames over before the
    // kernel's buffer would take one only in part, and what it wrote arrives
    // as whole frames.
    void stopsBeforeAFullBuffer()
    {
#ifndef Q_OS_LINUX
        QSKIP("direct writes are made on Linux only");
#endif
        Connection connection;
        QVERIFY(connection.open());
        DirectWriteGate gate(connection.server->socketDescriptor());
        gate.reopen(true);
        QList<QByteArray> written;
        for (int i = 0; i < 100000; ++i) {
            const QByteArray frame = QByteArray::number(i).repeated(1 + i % 3000);
            const Outcome outcome = gate.writeOrHandOver(frame);
            QVERIFY(outcome != Outcome::broken);
            if (outcome == Outcome::handedOver)
                break;
            written.append(frame);
        }
        QVERIFY(!written.isEmpty());
        QVERIFY(written.size() < 100000);
        QTRY_COMPARE(connection.framesRead(), std::optional(written));
    }
};

QTEST_GUILESS_MAIN(TestDirectWriteGate)
#include "test_direct_write_gate.moc"
