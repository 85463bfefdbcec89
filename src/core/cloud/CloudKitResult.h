#pragma once

#include "model/TaskManager.h"

#include <utility>
#include <variant>

namespace quenzo {

// A success value or a failure value. The two types may be the same: the case is kept by
// position, not by type.
template <typename Success, typename Failure> class TaskManager::CloudKitResult {
public:
    enum class Case { success, failure };

    static CloudKitResult success(Success value) {
        return CloudKitResult(std::in_place_index<0>, std::move(value));
    }
    static CloudKitResult failure(Failure value) {
        return CloudKitResult(std::in_place_index<1>, std::move(value));
    }

    Case resultCase() const { return value_.index() == 0 ? Case::success : Case::failure; }
    bool isSuccess() const { return value_.index() == 0; }
    // Throw std::bad_variant_access when the result is of the other case.
    const Success& successValue() const { return std::get<0>(value_); }
    const Failure& failureValue() const { return std::get<1>(value_); }
    const std::variant<Success, Failure>& variant() const { return value_; }

private:
    template <std::size_t I, typename V>
    CloudKitResult(std::in_place_index_t<I> index, V&& value)
        : value_(index, std::forward<V>(value)) {}

    std::variant<Success, Failure> value_;
};

} // namespace quenzo
