// Windows test for waiting input (being written).
