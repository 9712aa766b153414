#include "foundation/ZqExceptionBridge.h"

bool ZqExceptionBridge::zqCatchException(const std::function<void()>& block, ZqError* error)
{
    try {
        if (block)
            block();
    } catch (const PlatformException& exception) {
        if (error)
            *error = ZqError{exception.name(), 0, exception.userInfo()};
        return false;
    }
    return true;
}
