#include "HidapiBackend.h"

#include <hidapi.h>

#include <QFile>

#include <cerrno>
#include <climits>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace {

// An open HID device of the real USB stack. The handle is closed when the
// object goes; an unplugged device keeps failing until then.
class HidapiDevice : public HidDevice
{
public:
    explicit HidapiDevice(hid_device *device) : m_device(device) {}
    ~HidapiDevice() override { hid_close(m_device); }

    HidapiDevice(const HidapiDevice &) = delete;
    HidapiDevice &operator=(const HidapiDevice &) = delete;

    int writeReport(const quint8 *data, int length) override
    {
        if (length <= 0)
            return -1;
        return hid_write(m_device, data, size_t(length));
    }

    int readReport(quint8 *data, int length, int timeoutMs) override
    {
        if (length <= 0)
            return -1;
        return hid_read_timeout(m_device, data, size_t(length), qMax(0, timeoutMs));
    }

    int sendFeatureReport(const quint8 *data, int length) override
    {
        if (length <= 0)
            return -1;
        return hid_send_feature_report(m_device, data, size_t(length));
    }

    int getFeatureReport(quint8 *data, int length) override
    {
        if (length <= 0)
            return -1;
        return hid_get_feature_report(m_device, data, size_t(length));
    }

    bool productString(QString *text) override { return readString(text, hid_get_product_string); }

    bool serialString(QString *text) override { return readString(text, hid_get_serial_number_string); }

private:
    using StringCall = int (*)(hid_device *, wchar_t *, size_t);

    bool readString(QString *text, StringCall call)
    {
        // USB string descriptors hold at most 126 UTF-16 units.
        wchar_t buffer[128] = {};
        if (call(m_device, buffer, sizeof buffer / sizeof buffer[0]) != 0)
            return false;
        buffer[127] = L'\0';
        *text = QString::fromWCharArray(buffer);
        return true;
    }

    hid_device *m_device;
};

} // namespace

HidapiBackend::HidapiBackend()
{
    m_initialised = hid_init() == 0;
}

int HidapiBackend::deviceCount(quint16 vendorId, quint16 productId)
{
    if (!m_initialised)
        return -1;
    // An empty result is a null list; that is not an error.
    hid_device_info *list = hid_enumerate(vendorId, productId);
    int count = 0;
    for (hid_device_info *info = list; info && count < INT_MAX; info = info->next)
        ++count;
    hid_free_enumeration(list);
    return count;
}

bool HidapiBackend::enumerate(quint16 vendorId, quint16 productId, QList<HidDeviceInfo> *devices)
{
    if (!m_initialised)
        return false;
    devices->clear();
    // The strings come from what the system read when the device arrived: no
    // device is opened and nothing is sent to it.
    hid_device_info *list = hid_enumerate(vendorId, productId);
    for (hid_device_info *info = list; info && devices->size() < INT_MAX; info = info->next) {
        HidDeviceInfo device;
        if (info->product_string)
            device.productString = QString::fromWCharArray(info->product_string);
        if (info->serial_number)
            device.serialString = QString::fromWCharArray(info->serial_number);
        devices->append(device);
    }
    hid_free_enumeration(list);
    return true;
}

std::unique_ptr<HidDevice> HidapiBackend::open(int index, quint16 vendorId, quint16 productId)
{
    m_openFailureDetail.clear();
    if (!m_initialised || index < 0)
        return nullptr;
    hid_device_info *list = hid_enumerate(vendorId, productId);
    hid_device_info *info = list;
    for (int i = 0; info && i < index; ++i)
        info = info->next;
    hid_device *device = info && info->path ? hid_open_path(info->path) : nullptr;
#ifdef Q_OS_LINUX
    // Tell "no permission" from other failures: the node exists but this
    // user may not read and write it.
    if (!device && info && info->path && ::access(info->path, R_OK | W_OK) != 0)
        m_openFailureDetail = accessDetail(QFile::decodeName(info->path), errno);
#endif
    hid_free_enumeration(list);
    if (!device)
        return nullptr;
    return std::make_unique<HidapiDevice>(device);
}

QString HidapiBackend::accessDetail(const QString &path, int accessErrno)
{
#ifdef Q_OS_LINUX
    if (accessErrno == EACCES || accessErrno == EPERM)
        return QStringLiteral(
                   "Access to the amplifier's USB bridge (%1) was denied: the access rule for it is not "
                   "installed. Install it with: sudo cp 70-tamsu-quelmor.rules /etc/udev/rules.d/ && sudo udevadm "
                   "control --reload-rules && sudo udevadm trigger (the rule file comes with the program; the "
                   "Debian package installs it itself), then unplug the amplifier and plug it in again.")
            .arg(path);
#else
    Q_UNUSED(path);
    Q_UNUSED(accessErrno);
#endif
    return QString();
}
