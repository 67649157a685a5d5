#include "engine/options/option_table.h"
#include "engine/engine_state.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const OptionDef* find_option(const OptionDef* table, const char* name) {
    const OptionDef* row = table;
    while (row->name && std::strcmp(row->name, name) != 0)
        ++row;
    return row;
}

namespace {

// A base-10 long read the way a 32-bit long reads it: values beyond its range stop at its limits.
int64_t read_long32(const char* value) {
    const long long read = std::strtoll(value, nullptr, 10);
    if (read > INT_MAX) return INT_MAX;
    if (read < INT_MIN) return INT_MIN;
    return read;
}

// Stores `value` into the row's setting, or calls its handler. Returns false when the catch-all rejected
// the option.
bool apply_option(const OptionDef& row, const char* name, const char* value) {
    if (row.flags & OPT_STRING) {
        *row.text_target = std::string(value);
    } else if (row.flags & OPT_BOOL) {
        *row.int_target = 1;
    } else if (row.flags & OPT_INT) {
        *row.int_target = std::atoi(value);
    } else if (row.flags & OPT_INT64) {
        *row.int64_target = read_long32(value);
    } else if (row.flags & OPT_FLOAT) {
        *row.float_target = float(std::strtod(value, nullptr));
    } else if (row.flags & OPT_FUNC2) {
        return row.named_handler(name, value) >= 0;
    } else {
        row.handler(value);
    }
    return true;
}

} // namespace

void parse_arguments(int argc, const char* const* argv, const OptionDef* table,
                     NonOptionHandler non_option_handler) {
    if (argc <= 1) return;
    const char* program = argv[0] ? argv[0] : "";
    bool options_allowed = true;
    int index = 1;
    while (index < argc) {
        const char* text = argv[index++];
        if (options_allowed && text[0] == '-' && text[1] != '\0') {
            if (std::strcmp(text, "--") == 0) {
                options_allowed = false;
                continue;
            }
            const char* name = text + 1;
            const OptionDef* row = find_option(table, name);
            bool takes_argument = row->flags & HAS_ARG;
            if (!row->name) {
                row = find_option(table, "default");
                if (!row->name) {
                    std::fprintf(stderr, "%s: unrecognized option '%s'\n", program, text);
                    ++engine.setup_errors;  // the run would ignore what it was asked
                    return;
                }
                // A switch handed to the catch-all must not swallow the argument after it.
                takes_argument = !catch_all_takes_no_value(name);
            }
            const char* value = nullptr;
            if (takes_argument) {
                if (index == argc) {
                    std::fprintf(stderr, "%s: missing argument for option '%s'\n", program, text);
                    ++engine.setup_errors;  // the run would ignore what it was asked
                    return;
                }
                value = argv[index++];
            }
            if (!apply_option(*row, name, value)) {
                std::fprintf(stderr, "%s: unrecognized option '%s'\n", program, text);
                ++engine.setup_errors;  // the run would ignore what it was asked
                return;
            }
        } else if (non_option_handler) {
            non_option_handler(text);
        }
    }
}
