/*
 * Turns changes in a device directory into one Qt signal, and separately scans for a pad that is
 * there already. The constructor ties an inotify descriptor to a socket notifier; when it becomes
 * readable, readEvents() empties it, looks for event and joystick nodes and emits DevicesChanged()
 * at most once. ControllerPresent() uses none of that state: it goes by node names first, then by
 * key bitmaps.
 */
#include "qt/linux/InputDeviceWatch.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

bool isDeviceNode(const char *name)
{
    return std::strncmp(name, "event", 5) == 0 || std::strncmp(name, "js", 2) == 0;
}

// BTN_JOYSTICK (0x120) up to BTN_THUMBR (0x13e): triggers, thumb buttons,
// the south/east/... face buttons, select, start, the stick clicks.
constexpr int kFirstPadButton = 0x120;
// Both ends lie in the same 64-bit word: 0x120 is 288, word 4 bit 32, and 0x13e is 318, word 4 bit
// 62.
constexpr int kLastPadButton = 0x13e;

// The key bitmap as sysfs prints it: words of the kernel's long, most
// significant first, separated by spaces.
bool hasPadButtons(const QByteArray &bitmap)
{
    const QList<QByteArray> words = bitmap.trimmed().split(' ');
    const int wordBits = 64;  // unsigned long on every platform the game ships for
    for (int code = kFirstPadButton; code <= kLastPadButton; ++code) {
        // Word 0 is last in the list, so word 4 of a five-word bitmap is index 5 - 1 - 4 = 0; a
        // shorter bitmap gives a negative index and has no such keys.
        const qsizetype word = words.size() - 1 - code / wordBits;
        if (word < 0)
            continue;
        bool ok = false;
        const quint64 bits = words[word].toULongLong(&ok, 16);
        if (ok && (bits >> (code % wordBits) & 1))
            return true;
    }
    return false;
}

}  // namespace

TInputDeviceWatch::TInputDeviceWatch(const QString &devDir, QObject *parent) : QObject(parent)
{
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (inotify_add_watch(fd_, QFile::encodeName(devDir).constData(),
                          IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM)
        < 0) {
        // errno has to be read before close(), which may change it.
        if (errno != ENOENT)
            error_ = QStringLiteral("%1: %2").arg(devDir, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TInputDeviceWatch::readEvents);
}

TInputDeviceWatch::~TInputDeviceWatch()
{
    // The notifier goes first, while the descriptor it watches is still open.
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

void TInputDeviceWatch::readEvents()
{
    alignas(inotify_event) std::array<char, 4096> buffer;
    bool changed = false;
    // The descriptor is non-blocking, so the loop ends once read() has nothing left.
    for (;;) {
        const ssize_t length = ::read(fd_, buffer.data(), buffer.size());
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + at);
            if (event->len > 0 && isDeviceNode(event->name))
                changed = true;
            // Records vary in size: len counts the padded name after the header.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (changed)
        emit DevicesChanged();
}

bool TInputDeviceWatch::ControllerPresent(const QString &devDir, const QString &sysDir)
{
    const QDir dev(devDir);
    // QDir::System is needed to list device nodes, which are not regular files.
    if (!dev.entryList({QStringLiteral("js*")}, QDir::Files | QDir::System).isEmpty())
        return true;
    for (const QString &node : dev.entryList({QStringLiteral("event*")}, QDir::Files | QDir::System)) {
        QFile keys(sysDir + QLatin1Char('/') + node + QStringLiteral("/device/capabilities/key"));
        if (keys.open(QIODevice::ReadOnly) && hasPadButtons(keys.readAll()))
            return true;
    }
    return false;
}
