// renew.h -- a fresh value of a state struct, built where the struct lives. The game's
// state structs hold megabytes of tables: `state = T{}` would build the fresh value on the
// stack first, and a stack that size is more than the handheld can spare.
#pragma once
#include <new>

template <typename T>
void Renew(T& state)
{
    state.~T();
    new (&state) T();
}
