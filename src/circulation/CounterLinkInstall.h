#pragma once

// Gives membership what it asks of the counter (open loans; later the
// renewal's settlement). Called once at start-up, before any page opens.
void InstallCounterLink();

class CartState;
// The counter's carts, for the questions about a member's entries: as long
// as `carts` lives (the app's run).
void InstallCartLink(const CartState& carts);
