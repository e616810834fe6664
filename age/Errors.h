// Why an age file could not be made or opened; each message says which.
#pragma once

#include "platform/SysUtils.h"

class EAgeError : public Exception {
public:
    using Exception::Exception;
};
