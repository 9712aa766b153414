#pragma once

#include <memory>

class QYTabrinoLibrary;

// The base of the service objects that work on one open library (the import module, the observed
// folders): it holds the library without owning it and gives a subclass one place to start and
// stop its observers, around every change of the library. Main thread.
class QYTabrinoUtil
{
public:
    QYTabrinoUtil() = default;
    QYTabrinoUtil(const QYTabrinoUtil&) = delete;
    QYTabrinoUtil& operator=(const QYTabrinoUtil&) = delete;

    // The library, or nothing once it has gone (that runs no hook).
    std::shared_ptr<QYTabrinoLibrary> library() const { return m_library.lock(); }
    // Attaching, replacing or detaching (nullptr): removeObservers while a library was attached,
    // then the new one is stored, then addObservers when one is attached now. Setting the same
    // library again runs both hooks again.
    void setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library);

protected:
    // A subclass that owns observers ends its destructor's work with this call: a library still
    // attached is a fault of the owner, logged once, and is detached while the subclass's
    // removeObservers can still run.
    void detachOnDestruction();
    // Owners detach the library before they release the object; what is still attached here
    // is logged (the subclass's hook can no longer run).
    virtual ~QYTabrinoUtil();

    virtual void addObservers() {}
    virtual void removeObservers() {}

private:
    std::weak_ptr<QYTabrinoLibrary> m_library;
};
