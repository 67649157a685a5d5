// The room of the engine's options: the table and its parser (this header), the handlers by subject
// (option_handlers.h, handlers_*.cpp), the catch-all option that reaches the libraries' own options
// (default_option), copying those options onto streams (option_copy), and the target presets.
//
// The engine's option table and the parser that walks an argument vector against it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Flag bits of an option row.
enum OptionFlags : unsigned {
    HAS_ARG = 0x1,
    OPT_BOOL = 0x2,
    OPT_EXPERT = 0x4,
    OPT_STRING = 0x8,
    OPT_VIDEO = 0x10,
    OPT_AUDIO = 0x20,
    OPT_GRAB = 0x40,
    OPT_INT = 0x80,
    OPT_FLOAT = 0x100,
    OPT_SUBTITLE = 0x200,
    OPT_FUNC2 = 0x400,
    OPT_INT64 = 0x800,
};

struct OptionDef;
using PlainHandler = void (*)(const char* argument);
using NamedHandler = int (*)(const char* name, const char* argument);
using NonOptionHandler = void (*)(const char* text);

// One row of the option table. The flags say which of the targets is used: a storing row writes through
// its pointer into engine.settings, a handler row calls its handler.
struct OptionDef {
    const char* name;
    unsigned flags;
    int* int_target = nullptr;                         // OPT_BOOL, OPT_INT
    int64_t* int64_target = nullptr;                   // OPT_INT64
    float* float_target = nullptr;                     // OPT_FLOAT
    std::optional<std::string>* text_target = nullptr; // OPT_STRING
    PlainHandler handler = nullptr;                    // rows without a storing kind
    NamedHandler named_handler = nullptr;              // OPT_FUNC2
    const char* help = nullptr;
    const char* argument_name = nullptr;
};

// The table, ended by a row whose name is null.
extern const OptionDef option_table[];

// Walks argv[1..argc-1] from left to right: options are stored or handled as they are met, every other
// argument goes to `non_option_handler` (may be null). Stops at the first unrecognized option or missing
// argument, after printing why.
void parse_arguments(int argc, const char* const* argv, const OptionDef* table,
                     NonOptionHandler non_option_handler);

// The first row named `name`, or the terminating row.
const OptionDef* find_option(const OptionDef* table, const char* name);

// Names the catch-all option accepts without a value (they are switches, not settings with a value).
bool catch_all_takes_no_value(const char* name);
