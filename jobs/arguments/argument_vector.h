// The engine argument vector the host builds for one run: entry 0 is the program name, the arguments follow.
#pragma once

#include <string>
#include <vector>

class ArgumentVector {
  public:
    ArgumentVector();
    virtual ~ArgumentVector() = default;

    // Appends `name` when it is not empty, then `value` when it is not empty. A flag passes an empty value;
    // a bare argument (the output file) passes its text as the name.
    void Add(const std::string& name, const std::string& value);
    // Drops every entry after the program name.
    void Clear();
    // Number of entries including the program name; 1 when empty.
    int Count() const { return int(m_entries.size()); }
    // The entries, program name first, as the engine's guarded call takes them. They belong to the vector.
    std::vector<std::string>& Entries() { return m_entries; }
    const std::vector<std::string>& Entries() const { return m_entries; }

  private:
    std::vector<std::string> m_entries;
};

// Program name placed in entry 0; the engine uses it only in its messages.
inline constexpr const char* engine_program_name = "quillon";
