# catalogue: lookup
