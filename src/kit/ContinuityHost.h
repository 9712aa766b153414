#pragma once

// A window that can offer itself for importing pictures and scans from nearby devices while one
// of its menus is open. The desktop has no such service: the library window keeps the flag only.
class ContinuityHost
{
public:
    virtual ~ContinuityHost() = default;
    virtual void setAllowContinuity(bool allow) = 0;
};
