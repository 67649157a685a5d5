/*
 * Keeps a set of file stamps in a text file of one line each, which several programs append to.
 * The file is read whole whenever its size differs from the size at the last read, and each line
 * is indexed by full stamp, by path with size and time, and, when it has device and inode, by
 * identity. Holds answers from these indexes and reads again only when needed; Add appends one
 * line under a lock file; the constructor may rewrite the record without the lines of vanished
 * files.
 */
#include "jobs/watch/watched_files_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// One line per file: size, modification time, the path, percent-encoded so that no name (tabs and new lines
// included) can break the line, then device and inode. An older record's lines end after the path.
QByteArray LineOf(const FileStamp& stamp) {
    // With "/" kept, letters, digits and "-._~" stay as they are and every other byte is encoded:
    // "/v/a b.mkv" is written "/v/a%20b.mkv".
    return QByteArray::number(qulonglong(stamp.size)) + '\t' +
           QByteArray::number(qlonglong(stamp.modified_ns)) + '\t' +
           QByteArray::fromStdString(stamp.path).toPercentEncoding("/") + '\t' +
           QByteArray::number(qulonglong(stamp.device)) + '\t' + QByteArray::number(qulonglong(stamp.inode)) +
           '\n';
}

bool ParseLine(const QByteArray& line, FileStamp& stamp) {
    // trimmed drops the line's newline; a blank line gives one field and is skipped.
    const QList<QByteArray> fields = line.trimmed().split('\t');
    if (fields.size() != 3 && fields.size() != 5) return false;
    bool size_ok = false;
    bool time_ok = false;
    stamp.size = fields[0].toULongLong(&size_ok);
    stamp.modified_ns = fields[1].toLongLong(&time_ok);
    stamp.path = QByteArray::fromPercentEncoding(fields[2]).toStdString();
    // A three-field line leaves device and inode 0, the mark of an unknown identity.
    bool device_ok = true;
    bool inode_ok = true;
    if (fields.size() == 5) {
        stamp.device = fields[3].toULongLong(&device_ok);
        stamp.inode = fields[4].toULongLong(&inode_ok);
    }
    return size_ok && time_ok && device_ok && inode_ok && !stamp.path.empty();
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
    stamp.device = uint64_t(status.st_dev);
    stamp.inode = uint64_t(status.st_ino);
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
    // A missing file gives -1, which equals the initial m_read_size, so nothing is read; an
    // unchanged size means nothing was appended since the last read.
    const int64_t size = info.exists() ? info.size() : -1;
    if (size == m_read_size) return; // the record only grows between prunes
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return;
    m_stamps.clear();
    m_by_path.clear();
    m_by_identity.clear();
    while (!file.atEnd()) {
        FileStamp stamp;
        if (ParseLine(file.readLine(), stamp)) Index(stamp);
    }
    m_read_size = size;
}

void WatchedFilesRecord::Index(const FileStamp& stamp) {
    m_by_path.emplace(stamp.path, stamp.size, stamp.modified_ns);
    if (stamp.device != 0 || stamp.inode != 0) m_by_identity.insert(IdentityOf(stamp));
    m_stamps.insert(stamp);
}

bool WatchedFilesRecord::Holds(const FileStamp& stamp) {
    const auto by_path = [&] { return m_by_path.count({stamp.path, stamp.size, stamp.modified_ns}) > 0; };
    const auto by_identity = [&] {
        return (stamp.device != 0 || stamp.inode != 0) && m_by_identity.count(IdentityOf(stamp)) > 0;
    };
    // A path match needs no file access. Without an identity match the file is read again, since
    // another program may have appended the stamp; an identity already known in memory makes that
    // read unneeded.
    if (by_path()) return true;
    if (!by_identity()) ReadIfChanged();
    if (by_path()) return true;
    // Known only by identity: the file was moved or renamed, so its new name is recorded too.
    if (!by_identity()) return false;
    std::string ignored; // a record that cannot be written still knows the file for as long as it lives
    Add(stamp, ignored);
    return true;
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
    // Only appending, so the file only grows and the size test of ReadIfChanged notices other
    // programs' lines.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(LineOf(stamp)) < 0 ||
        !file.flush()) {
        error = "cannot write " + m_path.toStdString() + ": " + file.errorString().toStdString();
        return false;
    }
    // m_read_size is left as it was, so the next ReadIfChanged reads the grown file whole, this
    // line included.
    Index(stamp);
    return true;
}

void WatchedFilesRecord::PruneGoneFiles() {
    const RecordLock lock(m_path);
    if (!lock.Locked()) return; // pruning can wait for another start
    // Forces a read under the lock, so lines appended by other programs are kept in the rewrite.
    m_read_size = -1;
    ReadIfChanged();
    std::set<FileStamp> kept;
    for (const FileStamp& stamp : m_stamps)
        if (FileStamp now; StampOf(stamp.path, now)) kept.insert(stamp);
    if (kept.size() == m_stamps.size()) return;
    // QSaveFile writes aside and replaces the record only on commit, so a failed rewrite leaves
    // the old lines in place and the indexes unchanged.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) return;
    for (const FileStamp& stamp : kept)
        file.write(LineOf(stamp));
    if (!file.commit()) return;
    m_stamps.clear();
    m_by_path.clear();
    m_by_identity.clear();
    for (const FileStamp& stamp : kept)
        Index(stamp);
    // Taking the new size keeps the next ReadIfChanged from reading the file again.
    m_read_size = QFileInfo(m_path).size();
}
