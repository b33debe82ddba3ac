# catalogue: reference
