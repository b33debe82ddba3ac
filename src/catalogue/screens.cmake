# catalogue: screens
