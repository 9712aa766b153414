#include "foundation/ZqExceptionBridge.h"

bool ZqExceptionBridge::zqCatchException(const std::function<void()>& block, DomainError* error)
{
    try {
        if (block)
            block();
    } catch (const PlatformException& exception) {
        if (error)
            *error = DomainError{exception.name(), 0, exception.userInfo()};
        return false;
    }
    return true;
}
