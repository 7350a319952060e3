#include "device_queue.h"

#include "mobile_device.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>

namespace brindlecap {

DeviceQueue::DeviceQueue()
    : m_thread(new QThread)
    , m_worker(new QObject)
{
    m_thread->setObjectName(QStringLiteral("com.durmane.brindlecap.mobiledevice"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

void DeviceQueue::post(std::function<void()> block)
{
    // Queued events to one object on one thread run in posting order, each
    // to its end before the next.
    QMetaObject::invokeMethod(m_worker, std::move(block), Qt::QueuedConnection);
}

namespace {

// Set once the queue is made, so that stopping it never makes one.
std::atomic<DeviceQueue *> madeQueue{nullptr};

} // namespace

DeviceQueue &MobileDevice::queue()
{
    // Never deleted: a block stuck in the framework may outlive the deadline
    // of the process's end, and destroying a running QThread aborts.
    static DeviceQueue *const queue = [] {
        auto *made = new DeviceQueue;
        madeQueue.store(made);
        return made;
    }();
    return *queue;
}

bool DeviceQueue::stopShared(QDeadlineTimer deadline)
{
    DeviceQueue *queue = madeQueue.load();
    if (!queue)
        return true;
    queue->m_thread->quit();
    return queue->m_thread->wait(deadline);
}

} // namespace brindlecap
