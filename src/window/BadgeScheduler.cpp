#include "window/BadgeScheduler.h"

bool BadgeScheduler::tick()
{
    if (m_stopped || !m_stale || m_inFlight)
        return false;
    m_stale = false;
    m_inFlight = true;
    m_start();
    return true;
}
