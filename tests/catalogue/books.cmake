# catalogue: books
