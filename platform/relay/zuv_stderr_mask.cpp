// The relay that the programs start to mask secrets on their standard error
// (platform/masked_stderr.h); laid out beside them.
#include "platform/masked_stderr.h"

int main() { return platform::RunStandardErrorRelay(); }
