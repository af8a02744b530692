/*
 * Turns a failure caught by an entry operation into its result code by rethrowing the
 * exception_ptr and matching its type, with aError sorted further by its kind.
 */
#include "rsa/result_codes.h"

#include <new>

int resultCodeOf(const aError& error) {
    switch (error.kind) {
        case error_kind::Storage: return ResultNoMemory;
        case error_kind::Access: return ResultAccess;
        case error_kind::DivisionByZero:
        case error_kind::Arithmetic: return ResultArithmetic;
        default: return ResultOther;
    }
}

int resultCodeOf(std::exception_ptr failure) {
    if (!failure) return ResultOk;
    // An exception_ptr can only be inspected by rethrowing it.
    try {
        std::rethrow_exception(failure);
    } catch (const aError& error) {
        return resultCodeOf(error);
    } catch (const std::bad_alloc&) {
        return ResultNoMemory;
    } catch (...) {
        return ResultOther;
    }
}
