#pragma once

#include "foundation/DomainError.h"
#include "foundation/PlatformException.h"

#include <functional>

class ZqExceptionBridge
{
public:
    // Runs `block`. When it raises a PlatformException, stores in `error` (when given) an error with
    // the exception's name as domain, code 0 and its user info, and returns false; otherwise returns
    // true and leaves `error` untouched. Exceptions of other types pass through.
    [[nodiscard]] static bool zqCatchException(const std::function<void()>& block, DomainError* error);
};
