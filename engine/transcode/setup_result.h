// How a stage of the transcode's setup ends, shared by the files that make up the setup.
#pragma once

// A setup failure: the message has been printed; `code` is what transcode returns.
struct SetupResult {
    int code = 0;
    bool failed() const { return code != 0; }
};
