# circulation: loans, sales and the ledger
