#pragma once

#include <utility>
#include <variant>

// The answer of a step that can fail in a way the program expects and reports to the
// user: a value, or the error that says why there is none, of a type that each step
// names (its kinds and facts; the words are the caller's to choose). Failures that no
// part of the program handles are thrown as ProgramError instead.
template <typename T, typename E>
class Outcome {
public:
    Outcome(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    static Outcome failure(E error) { return Outcome(std::in_place_index<1>, std::move(error)); }

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Each accessor requires the matching state.
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    const E& error() const { return std::get<1>(v_); }

private:
    template <std::size_t I, typename V>
    Outcome(std::in_place_index_t<I> index, V&& v) : v_(index, std::forward<V>(v))
    {}
    std::variant<T, E> v_;
};

// A step that gives nothing back but can fail.
template <typename E>
class Outcome<void, E> {
public:
    Outcome() = default;
    static Outcome failure(E error)
    {
        Outcome o;
        o.failed_ = true;
        o.error_ = std::move(error);
        return o;
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const E& error() const { return error_; }

private:
    bool failed_ = false;
    E error_{};
};
