#include "share/ZqLogger.h"

ZqLogger& ZqLogger::log()
{
    static ZqLogger instance;
    return instance;
}
