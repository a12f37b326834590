"""Validates JSON documents against a JSON Schema: validate_json.py SCHEMA DOCUMENT...

Prints each document's first errors and exits with 1 when any document does not follow the schema."""
import json
import sys

import jsonschema


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failed = False
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as f:
            document = json.load(f)
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
        for error in errors[:5]:
            print(f"{path}: {list(error.absolute_path)}: {error.message}")
        failed = failed or bool(errors)
    sys.exit(1 if failed else 0)


main()
