#pragma once
// Early return of a failed tl::expected, so a caller that only passes an
// error on says so in one line instead of three.
//
//   ZELK_TRY(write_file(path, text));               // value discarded
//   ZELK_TRY_ASSIGN(auto bytes, read_file(path));   // value moved into `bytes`
//   ZELK_CO_TRY / ZELK_CO_TRY_ASSIGN                // the same inside a coroutine
//
// The error type of the expression must be the caller's own error type; an
// error that needs translating (a ClientError into a CommandError) is mapped
// first and never passed through these. Forms that also add a context
// message belong beside an error type that has one (the program's
// util/try_context.hpp); they wrap through the `wrap_` of the detail forms.
//
// Each macro is one statement, so it stays whole after an unbraced `if`.
// The forms that assign are GNU statement expressions (`decl = ({ ... })`),
// which g++ and clang both accept; `decl_` may declare a new variable
// (`auto x`) or name an existing one. The expression of ZELK_CO_TRY_ASSIGN must
// not itself `co_await`: g++ 12 stops with an internal compiler error on a
// co_await inside a statement expression. Await into a named result first:
//
//   auto listing = list_projects(config);
//   auto listed = co_await listing;
//   ZELK_CO_TRY_ASSIGN(auto projects, std::move(listed));

#include <utility>

#include <tl/expected.hpp>

#define ZELK_DETAIL_CONCAT_(a, b) a##b
#define ZELK_DETAIL_CONCAT(a, b) ZELK_DETAIL_CONCAT_(a, b)

#define ZELK_TRY(expr_) ZELK_DETAIL_TRY_(ZELK_DETAIL_CONCAT(try_result_, __COUNTER__), return, expr_, )
#define ZELK_CO_TRY(expr_) ZELK_DETAIL_TRY_(ZELK_DETAIL_CONCAT(try_result_, __COUNTER__), co_return, expr_, )

#define ZELK_TRY_ASSIGN(decl_, expr_) \
    decl_ = ZELK_DETAIL_TRY_VALUE_(ZELK_DETAIL_CONCAT(try_result_, __COUNTER__), return, expr_, )
#define ZELK_CO_TRY_ASSIGN(decl_, expr_) \
    decl_ = ZELK_DETAIL_TRY_VALUE_(ZELK_DETAIL_CONCAT(try_result_, __COUNTER__), co_return, expr_, )

// `wrap_` follows the moved error: nothing, or `.context(message)`.
#define ZELK_DETAIL_TRY_(temp_, return_, expr_, wrap_)                        \
    do {                                                                      \
        auto&& temp_ = (expr_);                                               \
        if (!temp_) return_ ::tl::unexpected(std::move(temp_.error()) wrap_); \
    } while (false)

#define ZELK_DETAIL_TRY_VALUE_(temp_, return_, expr_, wrap_)                  \
    __extension__({                                                           \
        auto&& temp_ = (expr_);                                               \
        if (!temp_) return_ ::tl::unexpected(std::move(temp_.error()) wrap_); \
        std::move(*temp_);                                                    \
    })
