#include "device_queue.h"

#include "mobile_device.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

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

DeviceQueue &MobileDevice::queue()
{
    // Never stopped or deleted: device work may still be queued when the
    // program ends, and destroying a running QThread aborts.
    static DeviceQueue *const queue = new DeviceQueue;
    return *queue;
}

} // namespace brindlecap
