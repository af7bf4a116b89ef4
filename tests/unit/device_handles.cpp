// The handles a device gives out for what it loaded: none for nothing, each item its own,
// nothing for an unknown or freed handle, and a freed handle never given out again.
#include <gtest/gtest.h>

#include "device/handles.h"

TEST(DeviceHandles, GivesFindsAndEndsHandles)
{
    int a = 1, b = 2, c = 3;
    Handles<int> handles;
    EXPECT_EQ(handles.Add(nullptr), -1);
    EXPECT_EQ(handles.Add(&a), 0);
    EXPECT_EQ(handles.Add(&b), 1);
    for (int unknown : {-1, 2, 1000})
        EXPECT_EQ(handles.Get(unknown), nullptr) << unknown;
    EXPECT_EQ(handles.Get(1), &b);
    EXPECT_EQ(handles.Take(0), &a);
    EXPECT_EQ(handles.Get(0), nullptr);
    EXPECT_EQ(handles.Take(0), nullptr);   // freed once only
    EXPECT_EQ(handles.Take(-1), nullptr);
    EXPECT_EQ(handles.Add(&c), 2);
    EXPECT_EQ(handles.Get(1), &b);
}
