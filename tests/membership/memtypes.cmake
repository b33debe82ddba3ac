# membership: membership types
