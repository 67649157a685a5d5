#include "jobs/arguments/argument_vector.h"

ArgumentVector::ArgumentVector() {
    // Room for the longest vector the settings can build, so filling it never reallocates.
    m_entries.reserve(64);
    m_entries.emplace_back(engine_program_name);
}

void ArgumentVector::Add(const std::string& name, const std::string& value) {
    if (!name.empty()) m_entries.push_back(name);
    if (!value.empty()) m_entries.push_back(value);
}

void ArgumentVector::Clear() {
    m_entries.resize(1);
}
