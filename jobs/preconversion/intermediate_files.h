// The intermediate files of pre-conversions. Each process keeps its own in a folder of its own under the
// user's cache folder, guarded by a lock that dies with the process; folders whose process is gone are
// removed when the next set is made, so a program killed during a pre-conversion leaves nothing for long.
#pragma once

#include <string>

class IntermediateFiles {
  public:
    // `root` holds the folders of every process; "" means the user's cache folder. Removes the leftovers of
    // processes that are gone.
    explicit IntermediateFiles(std::string root = "");
    // Removes this process's folder with everything still in it.
    ~IntermediateFiles();
    IntermediateFiles(const IntermediateFiles&) = delete;
    IntermediateFiles& operator=(const IntermediateFiles&) = delete;

    // Creates a new empty file named after `title` ("title_N.extension") that no earlier file of any process
    // shares; returns its path, or "" (with the reason on standard error) when the folder cannot be written.
    std::string NewFile(const std::string& title, const std::string& extension);
    // Deletes an intermediate file; false when it was there and could not be deleted.
    bool Remove(const std::string& path);

    const std::string& Root() const { return m_root; }
    // This process's folder; "" until the first file is made.
    const std::string& Folder() const { return m_folder; }

    // Removes the folders under `root` whose process is gone; returns how many.
    static int RemoveLeftovers(const std::string& root);
    static std::string DefaultRoot();

  private:
    bool MakeFolder();

    std::string m_root;
    std::string m_folder;
    int m_lock_fd = -1; // held locked while this process lives
    int m_next_number = 1;
};
