#pragma once

#include "model/task.h"

#include <QList>
#include <compare>
#include <cstddef>
#include <iterator>
#include <vector>

namespace quenzo {

class TaskManager;

// The rows of the chosen view: the tasks that passed the view's test, in list order. It reads
// like a read-only QList<task>. It keeps the list it was built from as an implicitly shared copy
// and holds only the positions of its rows, so rebuilding a view over many tasks copies no task;
// changes to `tasks` reach it only when the view is rebuilt. Only TaskManager fills it.
class TaskView {
public:
    using value_type = task;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using const_reference = const task&;
    using reference = const task&;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = task;
        using difference_type = qsizetype;
        using pointer = const task*;
        using reference = const task&;

        const_iterator() = default;
        reference operator*() const { return (*view_)[row_]; }
        pointer operator->() const { return &(*view_)[row_]; }
        reference operator[](difference_type n) const { return (*view_)[row_ + n]; }
        const_iterator& operator++() {
            ++row_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++row_;
            return old;
        }
        const_iterator& operator--() {
            --row_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator old = *this;
            --row_;
            return old;
        }
        const_iterator& operator+=(difference_type n) {
            row_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            row_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.row_ - b.row_;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.row_ == b.row_;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.row_ <=> b.row_;
        }

    private:
        friend class TaskView;
        const_iterator(const TaskView* view, qsizetype row)
            : view_(view)
            , row_(row) {}
        const TaskView* view_ = nullptr;
        qsizetype row_ = 0;
    };
    using iterator = const_iterator;

    qsizetype size() const { return all_ ? source_.size() : static_cast<qsizetype>(rows_.size()); }
    qsizetype count() const { return size(); }
    qsizetype length() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }

    const task& at(qsizetype row) const { return (*this)[row]; }
    const task& operator[](qsizetype row) const {
        Q_ASSERT(row >= 0 && row < size());
        return source_.at(all_ ? row : rows_[static_cast<size_t>(row)]);
    }
    // The row's task, or a default-built task for a row that does not exist.
    task value(qsizetype row) const { return row >= 0 && row < size() ? (*this)[row] : task{}; }
    const task& first() const { return (*this)[0]; }
    const task& constFirst() const { return (*this)[0]; }
    const task& last() const { return (*this)[size() - 1]; }
    const task& constLast() const { return (*this)[size() - 1]; }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    // The rows as a list of their own (copies every row).
    QList<task> toList() const { return QList<task>(begin(), end()); }
    operator QList<task>() const { return toList(); }

private:
    friend class TaskManager;

    // The list the rows were taken from, as it stood when the view was built.
    QList<task> source_;
    // Positions in `source_`, unless `all_` says that every task is a row, in order.
    std::vector<qsizetype> rows_;
    bool all_ = false;
};

} // namespace quenzo
