/*
 * Checks that a scoped registration makes a service current for its type and puts the previous one
 * back when the scope ends, so that registrations nest.
 */
#include "foundation/ScopedService.h"

#include <gtest/gtest.h>

namespace {

class Greeter
{
public:
    virtual ~Greeter() = default;
    virtual int number() const = 0;
};

class Fixed : public Greeter
{
public:
    explicit Fixed(int n) : m_n(n) {}
    int number() const override { return m_n; }

private:
    int m_n;
};

TEST(ScopedService, RegistersForItsScopeAndRestoresThePreviousOne)
{
    EXPECT_EQ(ServiceSlot<Greeter>::get(), nullptr);
    {
        ScopedService<Greeter> outer(std::make_shared<Fixed>(1));
        EXPECT_EQ(ServiceSlot<Greeter>::get()->number(), 1);
        {
            ScopedService<Greeter> inner(std::make_shared<Fixed>(2));
            EXPECT_EQ(ServiceSlot<Greeter>::get()->number(), 2);
            // Registering null hides the service below it. Locals are destroyed in reverse order,
            // so this one restores inner before inner restores outer.
            ScopedService<Greeter> none(nullptr);
            EXPECT_EQ(ServiceSlot<Greeter>::get(), nullptr);
        }
        EXPECT_EQ(ServiceSlot<Greeter>::get()->number(), 1);
    }
    EXPECT_EQ(ServiceSlot<Greeter>::get(), nullptr);
}

} // namespace
