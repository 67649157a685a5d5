#include "jobs/watch/watched_files_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// One line per file: size, modification time and the path, percent-encoded so that no name (tabs and new
// lines included) can break the line.
QByteArray LineOf(const FileStamp& stamp) {
    return QByteArray::number(qulonglong(stamp.size)) + '\t' +
           QByteArray::number(qlonglong(stamp.modified_ns)) + '\t' +
           QByteArray::fromStdString(stamp.path).toPercentEncoding("/") + '\n';
}

bool ParseLine(const QByteArray& line, FileStamp& stamp) {
    const QList<QByteArray> fields = line.trimmed().split('\t');
    if (fields.size() != 3) return false;
    bool size_ok = false;
    bool time_ok = false;
    stamp.size = fields[0].toULongLong(&size_ok);
    stamp.modified_ns = fields[1].toLongLong(&time_ok);
    stamp.path = QByteArray::fromPercentEncoding(fields[2]).toStdString();
    return size_ok && time_ok && !stamp.path.empty();
}

// Two programs may write the record at once: each change is made under this lock.
class RecordLock {
  public:
    explicit RecordLock(const QString& path) : m_lock(path + ".lock") { m_locked = m_lock.tryLock(5000); }
    bool Locked() const { return m_locked; }

  private:
    QLockFile m_lock;
    bool m_locked = false;
};

} // namespace

bool StampOf(const std::string& path, FileStamp& stamp) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    stamp.path = path;
    stamp.size = uintmax_t(status.st_size);
    stamp.modified_ns = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return true;
}

WatchedFilesRecord::WatchedFilesRecord(QString path, size_t prune_above) : m_path(std::move(path)) {
    ReadIfChanged();
    if (m_stamps.size() > prune_above) PruneGoneFiles();
}

QString WatchedFilesRecord::DefaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/quillon/watched-files";
}

void WatchedFilesRecord::ReadIfChanged() {
    const QFileInfo info(m_path);
    const int64_t size = info.exists() ? info.size() : -1;
    if (size == m_read_size) return; // the record only grows between prunes
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return;
    m_stamps.clear();
    while (!file.atEnd()) {
        FileStamp stamp;
        if (ParseLine(file.readLine(), stamp)) m_stamps.insert(std::move(stamp));
    }
    m_read_size = size;
}

bool WatchedFilesRecord::Holds(const FileStamp& stamp) {
    if (m_stamps.count(stamp)) return true;
    ReadIfChanged();
    return m_stamps.count(stamp) > 0;
}

bool WatchedFilesRecord::Add(const FileStamp& stamp, std::string& error) {
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        error = "cannot make the folder of " + m_path.toStdString();
        return false;
    }
    const RecordLock lock(m_path);
    if (!lock.Locked()) {
        error = "another program holds " + m_path.toStdString() + " locked";
        return false;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(LineOf(stamp)) < 0 ||
        !file.flush()) {
        error = "cannot write " + m_path.toStdString() + ": " + file.errorString().toStdString();
        return false;
    }
    m_stamps.insert(stamp);
    return true;
}

void WatchedFilesRecord::PruneGoneFiles() {
    const RecordLock lock(m_path);
    if (!lock.Locked()) return; // pruning can wait for another start
    m_read_size = -1;
    ReadIfChanged();
    std::set<FileStamp> kept;
    for (const FileStamp& stamp : m_stamps)
        if (FileStamp now; StampOf(stamp.path, now)) kept.insert(stamp);
    if (kept.size() == m_stamps.size()) return;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) return;
    for (const FileStamp& stamp : kept)
        file.write(LineOf(stamp));
    if (!file.commit()) return;
    m_stamps = std::move(kept);
    m_read_size = QFileInfo(m_path).size();
}
