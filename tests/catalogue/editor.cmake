# catalogue: editor
