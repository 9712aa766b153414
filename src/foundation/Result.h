#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// The answer of a fallible call: a value or the error that stopped it (the compiler's own
// std::expected is not there yet in our C++20). A failure is returned as a Failure:
//
//     Result<int, ParseError> parse(...) { ...; if (bad) return Failure{ParseError{...}}; return 42; }
//
// The type is [[nodiscard]], so a caller that drops the answer of such a call is told by the
// compiler; where dropping is right, the call site says why and casts to (void).
template <class E>
struct Failure
{
    E error;
};

namespace resultdetail {
template <class U>
struct isFailure : std::false_type
{
};
template <class E>
struct isFailure<Failure<E>> : std::true_type
{
};
} // namespace resultdetail

template <class T, class E>
class [[nodiscard]] Result
{
public:
    using ValueType = T;
    using ErrorType = E;

    template <class U = T>
    requires(
        std::is_constructible_v<
            T,
            U&&> && !std::is_same_v<std::remove_cvref_t<U>, Result> && !resultdetail::isFailure<std::remove_cvref_t<U>>::value)
        Result(U&& value)
        : m_data(std::in_place_index<0>, std::forward<U>(value))
    {
    }
    template <class F>
    requires std::is_constructible_v<E, const F&> Result(const Failure<F>& failure)
        : m_data(std::in_place_index<1>, failure.error)
    {
    }
    template <class F>
    requires std::is_constructible_v<E, F&&> Result(Failure<F>&& failure)
        : m_data(std::in_place_index<1>, std::move(failure.error))
    {
    }

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; asking a failure for it throws std::bad_variant_access (a programming error).
    T& value() & { return std::get<0>(m_data); }
    const T& value() const& { return std::get<0>(m_data); }
    T&& value() && { return std::get<0>(std::move(m_data)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    template <class U = T>
    T value_or(U&& fallback) const&
    {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

    // The error; asking a success for it throws std::bad_variant_access.
    const E& error() const { return std::get<1>(m_data); }

    // A success equal to `other`; a failure equals no value.
    template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Result>) friend bool operator==(const Result& result,
                                                                                     const U& other)
    {
        return result.ok() && result.value() == other;
    }

private:
    std::variant<T, E> m_data;
};

// A call that answers nothing but whether it worked.
template <class E>
class [[nodiscard]] Result<void, E>
{
public:
    using ValueType = void;
    using ErrorType = E;

    Result() = default;
    template <class F>
    requires std::is_constructible_v<E, const F&> Result(const Failure<F>& failure) : m_error(failure.error) {}
    template <class F>
    requires std::is_constructible_v<E, F&&> Result(Failure<F>&& failure) : m_error(std::move(failure.error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    // The error; asking a success for it throws std::bad_optional_access.
    const E& error() const { return m_error.value(); }

private:
    std::optional<E> m_error;
};
