/*
 * Brings a device from unconnected to an open session, closes it again, and reads the icon state
 * within one. openDeviceSession() connects, pairs if needed, validates and starts the session,
 * undoing the connection itself on failure; once it has returned, DeviceSessionCloser takes over
 * the clean-up. Failures travel as MobileDeviceError. The calls block, the pairing wait for about
 * a minute, so they belong on the device queue.
 */
#include "device_session.h"

#include "md_values.h"
#include "mobile_device.h"
#include "mobile_device_error.h"

#include <QVariantMap>

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <thread>

namespace brindlecap {

namespace {

// The one status that keeps the pairing loop going; another nonzero status ends it at once.
constexpr quint32 pairingPending = 0xe8000096;
constexpr quint32 pairingTimedOut = 0xe800000c;
// With one second after each pending answer, the user has about a minute.
constexpr int maxPairingAttempts = 60;
constexpr double pairingRetrySeconds = 1.0;
// A springboard service that never answers would otherwise hold the device
// queue, and with it every USB operation, for good.
constexpr time_t iconStateReceiveSeconds = 10;
// Binary property list.
constexpr uint32_t messageFormat = 200;

void notify(const DeviceStatusHandler &handler, std::optional<QString> text)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (handler)
        handler(std::move(text));
}

// For failures after a successful connect. The error is passed in ready-made, so it is complete
// before the device is disconnected.
[[noreturn]] void disconnectAndThrow(const MobileDevice &md, DeviceRef device, const MobileDeviceError &error)
{
    md.disconnect(device.raw);
    throw error;
}

void pair(const MobileDevice &md, DeviceRef device, const QString &noun, const DeviceStatusHandler &handler,
          const PairingSleep &sleep)
{
    // The prompt text goes out once, before the first attempt. Success, refusal and time-out each
    // clear it with an empty notice, and the failures do so before they throw.
    notify(handler, QStringLiteral("Tap Trust on your ") + noun + QChar(0x2026));
    for (int attempt = 0; attempt < maxPairingAttempts; ++attempt) {
        const quint32 status = md.pair(device.raw);
        if (status == 0) {
            notify(handler, std::nullopt);
            return;
        }
        if (status != pairingPending) {
            const MobileDeviceError error = MobileDeviceError::fromStatus(status, md);
            notify(handler, std::nullopt);
            disconnectAndThrow(md, device, error);
        }
        if (sleep)
            sleep(pairingRetrySeconds);
        else
            realPairingSleep(pairingRetrySeconds);
    }
    // The device has answered nothing but "pending" up to here, so the status and name of the
    // time-out are supplied by this code.
    const MobileDeviceError timedOut(pairingTimedOut, QStringLiteral("kAMDPairingTimedOut"),
                                     QStringLiteral("The ") + noun
                                         + QStringLiteral(" did not answer the Trust prompt in time."));
    notify(handler, std::nullopt);
    disconnectAndThrow(md, device, timedOut);
}

// Invalidates and releases a service connection on every way out.
class ServiceConnection
{
public:
    ServiceConnection(const MobileDevice &md, md_service_ref connection)
        : m_md(md)
        , m_connection(connection)
    {
    }
    ~ServiceConnection()
    {
        // The connection is still needed for the invalidation, so the release comes second.
        m_md.invalidateConnection(m_connection);
        bc_release(m_connection);
    }

    ServiceConnection(const ServiceConnection &) = delete;
    ServiceConnection &operator=(const ServiceConnection &) = delete;

    md_service_ref get() const { return m_connection; }

private:
    const MobileDevice &m_md;
    md_service_ref m_connection;
};

} // namespace

QString deviceNoun(const DeviceDescriptor &descriptor)
{
    // Whatever is not recognised as an iPad is called an iPhone.
    return isIPad(descriptor) ? QStringLiteral("iPad") : QStringLiteral("iPhone");
}

void realPairingSleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

namespace detail {

void openDeviceSession(const MobileDevice &md, DeviceRef device, const QString &noun,
                       const DeviceStatusHandler &handler, const PairingSleep &sleep)
{
    // Nothing is connected yet at this point, so this failure throws without a disconnect, unlike
    // those below.
    if (const quint32 status = md.connect(device.raw))
        throw MobileDeviceError::fromStatus(status, md);
    // Zero means not paired. A pairing made just now still goes through the validation below, like
    // an older one.
    if (md.isPaired(device.raw) == 0)
        pair(md, device, noun, handler, sleep);
    if (const quint32 status = md.validatePairing(device.raw))
        disconnectAndThrow(md, device, MobileDeviceError::fromStatus(status, md));
    if (const quint32 status = md.startSession(device.raw))
        disconnectAndThrow(md, device, MobileDeviceError::fromStatus(status, md));
}

DeviceSessionCloser::~DeviceSessionCloser()
{
    // The reverse of the opening order: the session ends while the device is still connected.
    m_md.stopSession(m_device.raw);
    m_md.disconnect(m_device.raw);
}

} // namespace detail

std::optional<HomeScreenLayout> fetchIconState(DeviceRef device, const MobileDevice &md)
{
    const OwnedValue request(valueFromPlist(QVariantMap{
        {QStringLiteral("command"), QStringLiteral("getIconState")},
        {QStringLiteral("formatVersion"), QStringLiteral("2")},
    }));
    const OwnedValue serviceName(bc_string_new_cstr("com.apple.springboardservices"));

    md_service_ref started = nullptr;
    if (const quint32 status = md.secureStartService(device.raw, serviceName.get(), nullptr, &started))
        throw MobileDeviceError::fromStatus(status, md);
    // A success status without a connection counts as an unusable answer. Returning here keeps a
    // null handle out of ServiceConnection, whose destructor would invalidate and release it.
    if (!started)
        return HomeScreenLayout::fromIconState(PlistValue());
    // Declared outside the block so that the reply outlives the connection, which is closed before
    // the layout is parsed.
    OwnedValue reply;
    {
        const ServiceConnection connection(md, started);

        // Best effort: a descriptor that refuses the option still gets its
        // request; only the bound on the wait is lost.
        const timeval timeout{iconStateReceiveSeconds, 0};
        setsockopt(md.connectionSocket(connection.get()), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

        if (const quint32 status = md.sendMessage(connection.get(), request.get(), messageFormat))
            throw MobileDeviceError::fromStatus(status, md);
        bc_ref received = nullptr;
        uint32_t format = messageFormat;
        if (const quint32 status = md.receiveMessage(connection.get(), &received, &format))
            throw MobileDeviceError::fromStatus(status, md);
        // The reply owns the received value from here on and releases it when the function ends.
        reply.reset(received);
    }
    return HomeScreenLayout::fromIconState(plistFromValue(reply.get()));
}

} // namespace brindlecap
