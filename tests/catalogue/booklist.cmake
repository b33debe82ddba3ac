# catalogue: booklist
