#pragma once
// Early return of a failed tl::expected, so a caller that only passes an
// error on says so in one line instead of three.
//
//   TRY(write_file(path, text));                 // value discarded
//   TRY_ASSIGN(auto bytes, read_file(path));     // value moved into `bytes`
//   CO_TRY / CO_TRY_ASSIGN                       // the same inside a coroutine
//
// The error type of the expression must be the caller's own error type; an
// error that needs translating (a ClientError into a CommandError) is mapped
// first and never passed through these.

#include <utility>

#include <tl/expected.hpp>

#define ZELK_TRY_CONCAT_(a, b) a##b
#define ZELK_TRY_CONCAT(a, b) ZELK_TRY_CONCAT_(a, b)

#define TRY(expr_)                                                                 \
    do {                                                                           \
        auto&& try_result_ = (expr_);                                              \
        if (!try_result_) return ::tl::unexpected(std::move(try_result_.error())); \
    } while (false)

#define CO_TRY(expr_)                                                                 \
    do {                                                                              \
        auto&& try_result_ = (expr_);                                                 \
        if (!try_result_) co_return ::tl::unexpected(std::move(try_result_.error())); \
    } while (false)

// `decl_` may declare a new variable (`auto x`) or name an existing one.
#define TRY_ASSIGN(decl_, expr_) ZELK_TRY_ASSIGN_(ZELK_TRY_CONCAT(try_result_, __COUNTER__), return, decl_, expr_)
#define CO_TRY_ASSIGN(decl_, expr_) ZELK_TRY_ASSIGN_(ZELK_TRY_CONCAT(try_result_, __COUNTER__), co_return, decl_, expr_)

#define ZELK_TRY_ASSIGN_(temp_, return_, decl_, expr_)              \
    auto&& temp_ = (expr_);                                         \
    if (!temp_) return_ ::tl::unexpected(std::move(temp_.error())); \
    decl_ = std::move(*temp_)
