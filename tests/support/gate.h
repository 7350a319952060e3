#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

namespace brindlecap::test {

// Holds fake operations until the test lets them go. Declare gates before
// whatever waits at them: a gate destroyed while a call waits would leave
// that call suspended for good.
class Gate : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Lets every current and later waiter through; idempotent.
    void open()
    {
        if (m_open)
            return;
        m_open = true;
        emit opened();
    }

    bool isOpen() const { return m_open; }

signals:
    void opened();

private:
    bool m_open = false;
};

// Ends at once for no gate or an open one, else once the gate opens. The
// waiter resumes from the event loop, never inside open().
inline QCoro::Task<void> passGate(Gate *gate)
{
    if (!gate || gate->isOpen())
        co_return;
    auto opened = qCoro(gate, &Gate::opened);
    co_await opened;
}

} // namespace brindlecap::test
