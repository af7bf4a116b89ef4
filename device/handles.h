// handles.h -- what a device has loaded (samples, music tracks) under small numbers, the
// handles the Device interface passes around; -1 stands for none. A freed handle is not
// given out again.
#pragma once
#include <vector>

template <typename T>
class Handles {
public:
    // The handle of `item`, or -1 when there is none.
    int Add(T* item)
    {
        if (!item)
            return -1;
        items_.push_back(item);
        return static_cast<int>(items_.size() - 1);
    }
    // The item of a live handle, else nullptr.
    T* Get(int handle) const
    {
        return handle >= 0 && handle < static_cast<int>(items_.size()) ? items_[handle] : nullptr;
    }
    // Ends the handle; its item (nullptr when there was none) is the caller's to free.
    T* Take(int handle)
    {
        T* item = Get(handle);
        if (item)
            items_[handle] = nullptr;
        return item;
    }

private:
    std::vector<T*> items_;
};
