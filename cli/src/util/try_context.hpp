#pragma once
// The TRY forms that pass an error on wrapped in a context message
// (`CommandError::context`), which becomes the text shown; the inner
// messages stay in its chain.
//
//   ZELK_TRY_CONTEXT(write_file(path, text), "Failed to write kubeconfig");
//   ZELK_TRY_ASSIGN_CONTEXT(auto bytes, read_file(path), "Failed to read local kubeconfig");
//
// Like the plain forms (support/expected.hpp), each is one statement, and the
// error type of the expression must be the caller's own.

#include "support/expected.hpp"
#include "util/command_error.hpp"

#define ZELK_TRY_CONTEXT(expr_, message_) \
    ZELK_DETAIL_TRY_(ZELK_DETAIL_CONCAT(try_result_, __COUNTER__), return, expr_, .context(message_))
#define ZELK_TRY_ASSIGN_CONTEXT(decl_, expr_, message_) \
    decl_ = ZELK_DETAIL_TRY_VALUE_(ZELK_DETAIL_CONCAT(try_result_, __COUNTER__), return, expr_, .context(message_))
