#pragma once

// One visitor out of several lambdas, for std::visit over a variant.
template<typename... Handlers>
struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template<typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;
